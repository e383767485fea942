#pragma once

class FakeMurvaneService;
class ScreenshotDemo;
struct WindowContext;

// The formats pane and the languages and models pane in their fixture states: the formats
// pane against the fake service with a signed-in user of its own, the models card over
// held fake model sources.
void savePaneStates(ScreenshotDemo& demo, const WindowContext& context, FakeMurvaneService& fake);
