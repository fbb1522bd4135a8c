#include "AttributedString.h"

#include <QApplication>

namespace vr {

QFont AttributedString::font() const {
    QFont f = QApplication::font();
    f.setWeight(QFont::Normal);
    if (fontSize > 0) f.setPointSizeF(fontSize);
    f.setUnderline(underlineStyle != 0);
    return f;
}

QString AttributedString::toHtml() const {
    QString style;
    if (foregroundColor.isValid()) style += QStringLiteral("color:%1;").arg(foregroundColor.name());
    if (fontSize > 0) style += QStringLiteral("font-size:%1pt;").arg(fontSize);
    style += underlineStyle ? QStringLiteral("text-decoration:underline;") : QStringLiteral("text-decoration:none;");
    const QString body = string.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QString html = link.isEmpty()
                       ? QStringLiteral("<span style=\"%1\">%2</span>").arg(style, body)
                       : QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>").arg(link.toHtmlEscaped(), style, body);
    if (centered) html = QStringLiteral("<div align=\"center\">") + html + QStringLiteral("</div>");
    return html;
}

AttributedString makeAttributedString(const QString& string, const QColor& color, double size) {
    AttributedString a;
    a.string = string;
    a.foregroundColor = color;
    a.fontSize = size;
    a.centered = true;
    return a;
}

}  // namespace vr
