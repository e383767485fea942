#pragma once

class QThreadPool;

// The thread pools besides Qt's global one, which serves the short jobs a window waits for
// (grouping a list, counting words, building a document). Each pool is made on first use, as a
// child of the application object, and is destroyed with it after every job handed to it has
// run: work queued before the application ends still lands. Ask for a pool on the application's
// thread.
namespace WorkPools {

// Jobs that take seconds or minutes: on-device transcription, loading a model, checking and
// unpacking a download. They get threads of their own, so that the global pool's threads are
// never all held by them and a window's work never waits behind a transcription.
QThreadPool& longJobs();

// File writes made in answer to the user or to a change (a settings toggle, an export, an icon),
// which end in an fsync that a busy disk can hold for hundreds of milliseconds. One thread: the
// writes run one after another in the order they were handed in.
QThreadPool& fileWrites();

} // namespace WorkPools
