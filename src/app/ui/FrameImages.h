#pragma once
// The pictures of the main window: the 22 toolbar images (by icon resource id) and the
// application icon. A picture comes from the desktop's icon theme where the theme has a fitting
// one, otherwise it is drawn; the three LinkStatus pictures are always drawn so that unknown,
// connected and disconnected look clearly different. UI thread only (QPixmap).
#include <QIcon>
#include <QList>
#include <QPixmap>

// The drawn picture of an icon resource at size x size pixels; never empty.
QPixmap DrawFrameImage(int iconResourceId, int size = 32);

// The picture of an icon resource: the theme's where it fits and renders, else the drawn one.
QIcon FrameImage(int iconResourceId);

// The toolbar's image list, in the order of kImageListIcons.
QList<QIcon> BuildFrameImageList();

// The application icon (resource 128), drawn at several sizes.
QIcon ApplicationIcon();
