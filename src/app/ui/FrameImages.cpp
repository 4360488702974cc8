#include "app/ui/FrameImages.h"

#include "link/FrameLayout.h"

#include <QIconEngine>
#include <QPainter>
#include <functional>
#include <optional>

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

// An icon whose pictures are read and decoded when it is first drawn or asked about, not when it
// is made: the window icon, which the offscreen platform never draws and a desktop asks for only
// once the window exists, and the pictures of the list that no button shows, cost the start-up
// nothing. Every question goes to the icon `build` makes, so the answers are that icon's.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> build) : m_build(std::move(build)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // The rectangle is already aligned to the actual size; centring it again keeps it.
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap picture = Icon().pixmap(size, 1.0, mode, state);
        picture.setDevicePixelRatio(1.0);
        return picture;
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override {
        Icon().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    // Asked when the icon is set on a window. The pictures are compiled into the program (and
    // the application icon names its sizes), so an icon not yet built is not a null one.
    bool isNull() override { return m_icon && m_icon->isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    QIcon& Icon() {
        if (!m_icon)
            m_icon = m_build();
        return *m_icon;
    }

    std::function<QIcon()> m_build;
    std::optional<QIcon> m_icon;
};

QIcon Deferred(std::function<QIcon()> build) {
    return QIcon(new DeferredIconEngine(std::move(build)));
}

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
    const QString file = FrameImageFile(iconResourceId);
    return Deferred([file] { return QIcon(file); });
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
    return Deferred([] {
        QIcon icon;
        for (int size : {16, 32, 48, 64, 128, 256})
            icon.addFile(QStringLiteral(":/icons/pm3200-%1.png").arg(size), QSize(size, size));
        return icon;
    });
}
