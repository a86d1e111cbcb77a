/*
 * Wraps property text in a complete XMP packet, hands out one reader shared by the whole process,
 * and describes how a read value differs from an expected one. A test passes its body through
 * packet() to the reader and compares the answer with infoDifference. That function descends
 * through maps and lists and returns a line per difference, led by a path such as .thumbnails[0];
 * an empty string means equal.
 */
#include "XmpTestSupport.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <cstdlib>

namespace kestora::test::xmp {

std::string packet(const std::string &body)
{
    // Declares the prefixes that bodies may use; one that is not declared here would make the
    // packet invalid XML.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\"\n"
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
           " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           " xmlns:xmpGImg=\"http://ns.adobe.com/xap/1.0/g/img/\"\n"
           " xmlns:xmpTPg=\"http://ns.adobe.com/xap/1.0/t/pg/\"\n"
           " xmlns:stDim=\"http://ns.adobe.com/xap/1.0/sType/Dimensions#\"\n"
           " xmlns:stFnt=\"http://ns.adobe.com/xap/1.0/sType/Font#\"\n"
           " xmlns:xmpG=\"http://ns.adobe.com/xap/1.0/g/\"\n"
           " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
           " xmlns:stMfs=\"http://ns.adobe.com/xap/1.0/sType/ManifestItem#\"\n"
           " xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\">\n"
        + body
        + "\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

VDXMPReader &reader()
{
    // Kept to the end of the process: the toolkit is not shut down from exit handlers.
    static VDXMPReader *instance = [] {
        VDXMPReader *made = VDXMPReader::create().release();
        // Callers get a reference, which cannot express failure, so a reader that cannot be made
        // ends the process.
        if (!made)
            std::abort();
        return made;
    }();
    return *instance;
}

namespace {

std::string typeName(const QVariant &v)
{
    return v.metaType().name() ? v.metaType().name() : "invalid";
}

std::string text(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toUTC().toString(Qt::ISODate).toStdString();
    if (v.metaType().id() == QMetaType::QUrl)
        return v.toUrl().toString().toStdString();
    return v.toString().toStdString();
}

} // namespace

std::string infoDifference(const QVariant &actual, const QVariant &expected, const std::string &where)
{
    // Comes first because QVariant equality converts between number types, so an int 1 would pass
    // for a float 1.
    if (actual.metaType() != expected.metaType())
        return where + ": type " + typeName(actual) + " (" + text(actual) + "), expected " + typeName(expected) + " ("
            + text(expected) + ")\n";
    switch (expected.metaType().id()) {
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        std::string out;
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (!a.contains(it.key()))
                out += where + "." + it.key().toStdString() + ": missing\n";
            else
                out += infoDifference(a.value(it.key()), it.value(), where + "." + it.key().toStdString());
        }
        // The first loop walks the expected keys; this one finds those that should not be there.
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!e.contains(it.key()))
                out += where + "." + it.key().toStdString() + ": unexpected (" + text(it.value()) + ")\n";
        }
        return out;
    }
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        // Equal sizes are required before the loop below indexes both lists.
        if (a.size() != e.size())
            return where + ": " + std::to_string(a.size()) + " items, expected " + std::to_string(e.size()) + "\n";
        std::string out;
        for (qsizetype i = 0; i < a.size(); ++i)
            out += infoDifference(a.at(i), e.at(i), where + "[" + std::to_string(i) + "]");
        return out;
    }
    case QMetaType::QDateTime:
        return actual.toDateTime() == expected.toDateTime() ? std::string()
                                                             : where + ": " + text(actual) + ", expected " + text(expected) + "\n";
    // String lists land here too and are compared as a whole.
    default:
        return actual == expected ? std::string() : where + ": " + text(actual) + ", expected " + text(expected) + "\n";
    }
}

} // namespace kestora::test::xmp
