#include "app/ui/FrameImages.h"

#include "link/FrameLayout.h"

// The pictures live in the window library's resources; a static library needs this call so
// that the linker keeps them. Q_INIT_RESOURCE declares a global function, hence global scope.
static void InitImageResources() {
    Q_INIT_RESOURCE(frame_images);
}

namespace {

// What each picture shows; the LinkStatus pictures and the spares have no theme name.
struct Picture {
    int id;
    const char* file;
    const char* themeName;
};

constexpr Picture kPictures[] = {
    {150, "history-data", "document-open-recent"},
    {182, "delete-selected", "edit-delete"},
    {156, "delete-all", "edit-clear"},
    {148, "set-clock", "x-office-calendar"},
    {157, "save", "document-save"},
    {178, "export", "document-send"},
    {177, "print", "document-print"},
    {155, "exit", "application-exit"},
    {161, "link", "network-wired"},
    {164, "link-unknown", nullptr},
    {166, "link-connected", nullptr},
    {167, "link-disconnected", nullptr},
};

const Picture* Find(int id) {
    for (const Picture& p : kPictures)
        if (p.id == id)
            return &p;
    return nullptr;
}

} // namespace

QString FrameImageFile(int iconResourceId) {
    InitImageResources();
    const Picture* p = Find(iconResourceId);
    const QString name =
        p ? QString::fromLatin1(p->file) : QStringLiteral("spare-%1").arg(iconResourceId);
    return QStringLiteral(":/toolbar/%1.png").arg(name);
}

QIcon FrameImage(int iconResourceId) {
    const Picture* p = Find(iconResourceId);
    if (p && p->themeName && QIcon::hasThemeIcon(QString::fromLatin1(p->themeName))) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(p->themeName));
        // A theme entry whose picture cannot be rendered (no image plugin) would leave the
        // button blank; the project's picture stands in then.
        if (!themed.pixmap(kToolbarImageSize, kToolbarImageSize).isNull())
            return themed;
    }
    return QIcon(FrameImageFile(iconResourceId));
}

QList<QIcon> BuildFrameImageList() {
    QList<QIcon> list;
    list.reserve(static_cast<qsizetype>(kImageListIcons.size()));
    for (int id : kImageListIcons)
        list.append(FrameImage(id));
    return list;
}

QIcon ApplicationIcon() {
    InitImageResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pm3200-%1.png").arg(size), QSize(size, size));
    return icon;
}
