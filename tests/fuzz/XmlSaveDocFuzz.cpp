// The XML writer's names and escaping. The input is a list of fields separated by 0xFF, taken four at a
// time: element name, text, attribute name, attribute value of one text element below the root. The
// written file is read back with libxml2, which must find every accepted element with its text and
// attribute as given.
#include "FuzzTargets.h"

#include "core/Cp932.h"
#include "export/XmlSaveDoc.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace shosei::fuzz {
namespace {

struct TWritten {
    std::string name, text, attrName, attrValue;
};

// What a reader makes of a written text: CR LF and a lone CR become LF; in an attribute value a tab
// and LF become a space as well.
std::string AsRead(const std::string& text, bool attribute) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            c = '\n';
        }
        if (attribute && (c == '\n' || c == '\t')) c = ' ';
        out += c;
    }
    return out;
}

std::string Content(const xmlNode* node) {
    std::unique_ptr<xmlChar, void (*)(void*)> text(xmlNodeGetContent(node), xmlFree);
    return text ? reinterpret_cast<const char*>(text.get()) : "";
}

void CheckReadBack(const std::string& bytes, const std::vector<TWritten>& written) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
    Require(bytes.starts_with(declaration), "file does not start with the declaration");
    const std::string utf8 = FromCp932(std::string_view(bytes).substr(declaration.size()));
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
        xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    Require(doc != nullptr, "written file is not well-formed XML");
    const xmlNode* child = xmlDocGetRootElement(doc.get())->children;
    for (const auto& w : written) {
        Require(child && child->type == XML_ELEMENT_NODE, "element missing: " + w.name);
        Require(reinterpret_cast<const char*>(child->name) == w.name, "element name changed: " + w.name);
        Require(Content(child) == AsRead(w.text, false), "text changed in element " + w.name);
        if (!w.attrName.empty()) {
            std::unique_ptr<xmlChar, void (*)(void*)> value(
                xmlGetProp(child, reinterpret_cast<const xmlChar*>(w.attrName.c_str())), xmlFree);
            Require(value && reinterpret_cast<const char*>(value.get()) == AsRead(w.attrValue, true),
                    "attribute changed: " + w.attrName);
        }
        child = child->next;
    }
    Require(child == nullptr, "more elements read than written");
}

} // namespace

void FuzzXmlSaveDoc(std::string_view input) {
    const auto fields = SplitFields(input);
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRoot("R");
    std::vector<TWritten> written;
    bool plainNames = true; // names with a namespace prefix are outside what the read-back compares
    for (size_t i = 0; i + 3 < fields.size(); i += 4) {
        TWritten w{fields[i], fields[i + 1], fields[i + 2], fields[i + 3]};
        const std::string before = doc.ToBytes();
        try {
            doc.AddTextNode(root, w.name, w.text, w.attrName, w.attrValue);
        } catch (const EXmlError& e) {
            RequireJapaneseMessage(e);
            Require(doc.ToBytes() == before, "a refused element changed the document");
            continue;
        } catch (const ECp932Error& e) {
            RequireJapaneseMessage(e);
            Require(doc.ToBytes() == before, "a refused element changed the document");
            continue;
        }
        Require(IsValidXmlName(w.name) && (w.attrName.empty() || IsValidXmlName(w.attrName)),
                "an invalid name was accepted");
        plainNames = plainNames && w.name.find(':') == std::string::npos &&
                     w.attrName.find(':') == std::string::npos && !w.attrName.starts_with("xml");
        written.push_back(std::move(w));
    }
    const std::string bytes = doc.ToBytes();
    if (plainNames) CheckReadBack(bytes, written);
}

} // namespace shosei::fuzz
