#pragma once
// The pictures of the main window: the 22 toolbar images (by icon resource id) and the
// application icon. The pictures are PNG files in the window library's resources, named by what
// they show. A toolbar picture comes from the desktop's icon theme where the theme has a
// fitting one; the three LinkStatus pictures always come from the resources so that unknown,
// connected and disconnected look clearly different. UI thread only (QIcon).
#include <QIcon>
#include <QList>
#include <QString>

// The resource path of an icon resource's picture (32 x 32, with a 64 x 64 "@2x" twin); a
// neutral numbered picture for the images of the list that no button uses.
QString FrameImageFile(int iconResourceId);

// The picture of an icon resource: the theme's where it fits and renders, else the project's.
QIcon FrameImage(int iconResourceId);

// The toolbar's image list, in the order of kImageListIcons.
QList<QIcon> BuildFrameImageList();

// The application icon (resource 128) at its sizes from 16 to 256 pixels.
QIcon ApplicationIcon();
