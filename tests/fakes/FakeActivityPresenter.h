#pragma once

#include "app/RecordingActivityPresenter.h"

// Counts how often the pill was brought on screen and taken away.
class FakeActivityPresenter : public RecordingActivityPresenter {
public:
    int shows = 0;
    int hides = 0;
    bool visible = false;

    void showIfNeeded() override {
        ++shows;
        visible = true;
    }
    void hide() override {
        ++hides;
        visible = false;
    }
};
