#include "platform/linux/compositor/KWinScriptIds.h"

#include <QXmlStreamReader>

namespace {

// Adds the ids of the child nodes named `prefix` followed by a number alone.
void addChildIds(const QString& introspection, QStringView prefix, QSet<int>& ids)
{
    QXmlStreamReader xml(introspection);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        // The introspected node is depth 1; its children are depth 2.
        if (depth != 2 || xml.name() != QLatin1String("node"))
            continue;
        const QStringView name = xml.attributes().value(QLatin1String("name"));
        if (!name.startsWith(prefix))
            continue;
        const QStringView digits = name.mid(prefix.size());
        bool isNumber = false;
        const int id = digits.toInt(&isNumber);
        if (isNumber && !digits.isEmpty() && digits.front().isDigit() && id >= 0)
            ids.insert(id);
    }
}

} // namespace

QSet<int> KWinScriptIds::taken(const QString& rootIntrospection, const QString& scriptingIntrospection)
{
    QSet<int> ids;
    addChildIds(rootIntrospection, u"", ids);
    addChildIds(scriptingIntrospection, u"Script", ids);
    return ids;
}
