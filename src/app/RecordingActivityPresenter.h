#pragma once

// What the dictation coordinator needs of the activity pill's window: bring it on screen and
// take it away. The pill's window in the ui layer implements it.
class RecordingActivityPresenter {
public:
    virtual ~RecordingActivityPresenter() = default;

    // Brings the pill on screen (sliding in when it is not there, to the front otherwise).
    virtual void showIfNeeded() = 0;
    // Slides the pill away and resets the shared input levels once it is gone.
    virtual void hide() = 0;
};
