/*
 * Creates a separate X11 monitor per call; a given parent deletes it.
 */
#include "platform/KeyMonitor.h"

#include "platform/X11KeyMonitor.h"

KeyMonitor* KeyMonitor::create(QObject* parent) {
    return new X11KeyMonitor(parent);
}
