#pragma once

#include <optional>

#include <QTimer>

#include "preview/PictureDecoder.h"
#include "preview/PictureLoader.h"

// What the main window's viewer keeps between its handlers. Window's thread only.
struct TViewerState
{
    // A child of the window, so that it outlives the state (it waits for
    // running decodes when destroyed).
    TPictureLoader *Loader = nullptr;
    // The picture on view as it was decoded (its request tells for which view).
    TDecodedPicture Shown;
    // The latest step's picture while its decode is under way.
    std::optional<TPictureRequest> Pending;
    // The next entry of the preview queue, decoded ahead.
    std::optional<TDecodedPicture> Prepared;
    // A next entry that failed to decode ahead; not asked again.
    std::optional<TPictureRequest> PrepareFailed;
    // An animation on view: its next frame once decoded off this thread,
    // and the timer that shows it when the frame on view has had its time.
    std::optional<TDecodedPicture> NextFrame;
    QTimer FrameTimer;
    // The frame on view had its time before the next one was decoded: that
    // one is shown as soon as it comes.
    bool FrameDue = false;
    // Fits the picture to the panel once a resize has settled.
    QTimer RefitTimer;
    // Looks for a next entry to prepare (downloads append to the queue).
    QTimer PrepareTimer;
    // Wheel turn not yet a whole notch.
    int WheelDelta = 0;
};
