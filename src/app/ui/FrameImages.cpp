#include "app/ui/FrameImages.h"

#include "link/FrameLayout.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// Drawing happens on a 32 x 32 grid scaled to the requested size.
class Canvas {
public:
    explicit Canvas(int size) : m_pixmap(size, size) {
        m_pixmap.fill(Qt::transparent);
        m_painter.begin(&m_pixmap);
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.scale(size / 32.0, size / 32.0);
    }
    QPainter& p() { return m_painter; }
    QPixmap Take() {
        m_painter.end();
        return m_pixmap;
    }

private:
    QPixmap m_pixmap;
    QPainter m_painter;
};

const QColor kOutline(0x30, 0x30, 0x30);
const QColor kPaper(0xFA, 0xFA, 0xF5);
const QColor kRed(0xD0, 0x20, 0x20);
const QColor kGreen(0x20, 0x9A, 0x30);
const QColor kBlue(0x20, 0x60, 0xC0);
const QColor kGrey(0x80, 0x80, 0x80);

void Document(QPainter& p, QRectF r) {
    QPainterPath path;
    const qreal fold = 6;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.setPen(QPen(kGrey, 1.2));
    for (qreal y = r.top() + 8; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void Cross(QPainter& p, QPointF c, qreal half, const QColor& color, qreal width = 3) {
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
    p.drawLine(c + QPointF(-half, half), c + QPointF(half, -half));
}

void ClockFace(QPainter& p, QPointF c, qreal r, int hour, int minute) {
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap));
    const qreal pi = 3.14159265358979;
    const qreal ha = (hour % 12 + minute / 60.0) / 12.0 * 2 * pi;
    const qreal ma = minute / 60.0 * 2 * pi;
    p.drawLine(c, c + QPointF(std::sin(ha) * r * 0.5, -std::cos(ha) * r * 0.5));
    p.drawLine(c, c + QPointF(std::sin(ma) * r * 0.8, -std::cos(ma) * r * 0.8));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << to + u * 3 << to - u * 4 + n * 5 << to - u * 4 - n * 5;
    p.setBrush(color);
    p.setPen(QPen(color, 1));
    p.drawPolygon(head);
}

void StatusDisc(QPainter& p, const QColor& fill) {
    p.setPen(QPen(fill.darker(150), 1.5));
    p.setBrush(fill);
    p.drawEllipse(QPointF(16, 16), 13, 13);
}

// A neutral picture for an image of the list that no button uses.
void Spare(QPainter& p, int resourceId) {
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(QColor(0xDD, 0xE6, 0xF0));
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kBlue);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QString::number(resourceId));
}

void Draw(QPainter& p, int id) {
    switch (id) {
    case 150: // history data
        Document(p, QRectF(4, 2, 20, 26));
        ClockFace(p, QPointF(22, 22), 7.5, 10, 10);
        break;
    case 182: // delete selected
        Document(p, QRectF(5, 3, 20, 26));
        Cross(p, QPointF(22, 22), 5, kRed);
        break;
    case 156: // delete all
        Document(p, QRectF(9, 2, 18, 22));
        Document(p, QRectF(4, 7, 18, 22));
        Cross(p, QPointF(22, 22), 6, kRed, 3.5);
        break;
    case 148: // set clock
        ClockFace(p, QPointF(16, 16), 13, 9, 5);
        break;
    case 157: { // save
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 4, 16, 9));
        p.setBrush(QColor(0xC0, 0xC0, 0xC0));
        p.drawRect(QRectF(9, 18, 14, 10));
        break;
    }
    case 178: // export
        Document(p, QRectF(3, 3, 18, 26));
        Arrow(p, QPointF(13, 18), QPointF(26, 18), kGreen);
        break;
    case 177: { // print
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 3, 14, 9));
        p.setBrush(QColor(0x90, 0x90, 0x98));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 19, 14, 10));
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
        break;
    }
    case 155: { // exit
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(QColor(0xA0, 0x70, 0x40));
        p.drawRect(QRectF(4, 3, 14, 26));
        p.setBrush(Qt::yellow);
        p.drawEllipse(QPointF(15, 16), 1.3, 1.3);
        Arrow(p, QPointF(14, 16), QPointF(27, 16), kRed);
        break;
    }
    case 161: { // link
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(QColor(0x50, 0x50, 0x58));
        p.drawRoundedRect(QRectF(2, 11, 11, 10), 2, 2);
        p.drawRoundedRect(QRectF(19, 11, 11, 10), 2, 2);
        p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13, 16), QPointF(19, 16));
        p.setPen(QPen(kOutline, 2));
        p.drawLine(QPointF(2, 14), QPointF(-1, 14));
        p.drawLine(QPointF(30, 18), QPointF(33, 18));
        break;
    }
    case 164: { // link state unknown: grey disc with a question mark
        StatusDisc(p, kGrey);
        QFont f = p.font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case 166: { // connected: green disc with a tick
        StatusDisc(p, kGreen);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPolygonF tick;
        tick << QPointF(9, 16.5) << QPointF(14, 21.5) << QPointF(23, 11);
        p.drawPolyline(tick);
        break;
    }
    case 167: // disconnected: red disc with a cross
        StatusDisc(p, kRed);
        Cross(p, QPointF(16, 16), 6, Qt::white, 3.5);
        break;
    case kApplicationIconResource: { // a handheld meter with its display
        p.setPen(QPen(kOutline, 1.2));
        p.setBrush(QColor(0xF0, 0xA0, 0x20));
        p.drawRoundedRect(QRectF(6, 2, 20, 28), 4, 4);
        p.setBrush(QColor(0xB8, 0xE0, 0xC0));
        p.drawRect(QRectF(9, 5, 14, 9));
        p.setPen(QPen(QColor(0x10, 0x40, 0x20), 1.2));
        p.drawLine(QPointF(11, 11), QPointF(21, 8));
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(0x40, 0x40, 0x40));
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawEllipse(QPointF(11 + col * 5, 19 + row * 5), 1.6, 1.6);
        p.setBrush(kRed);
        p.drawRect(QRectF(14, 0, 4, 3));
        break;
    }
    default:
        Spare(p, id);
        break;
    }
}

// Theme names that fit the commands; the LinkStatus pictures and the spares have none.
QString ThemeName(int id) {
    switch (id) {
    case 150:
        return QStringLiteral("document-open-recent");
    case 182:
        return QStringLiteral("edit-delete");
    case 156:
        return QStringLiteral("edit-clear");
    case 148:
        return QStringLiteral("x-office-calendar");
    case 157:
        return QStringLiteral("document-save");
    case 178:
        return QStringLiteral("document-send");
    case 177:
        return QStringLiteral("document-print");
    case 155:
        return QStringLiteral("application-exit");
    case 161:
        return QStringLiteral("network-wired");
    default:
        return {};
    }
}

} // namespace

QPixmap DrawFrameImage(int iconResourceId, int size) {
    Canvas canvas(size);
    Draw(canvas.p(), iconResourceId);
    return canvas.Take();
}

QIcon FrameImage(int iconResourceId) {
    const QString name = ThemeName(iconResourceId);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        const QIcon themed = QIcon::fromTheme(name);
        // A theme entry whose picture cannot be rendered (no image plugin) would leave the
        // button blank; the drawn picture stands in then.
        if (!themed.pixmap(kToolbarImageSize, kToolbarImageSize).isNull())
            return themed;
    }
    return QIcon(DrawFrameImage(iconResourceId, kToolbarImageSize));
}

QList<QIcon> BuildFrameImageList() {
    QList<QIcon> list;
    list.reserve(static_cast<qsizetype>(kImageListIcons.size()));
    for (int id : kImageListIcons)
        list.append(FrameImage(id));
    return list;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(DrawFrameImage(kApplicationIconResource, size));
    return icon;
}
