/*
 * Builds an element tree in memory and writes it as a Shift_JIS XML file. Each name is checked
 * when it is added: it must be valid UTF-8, a valid XML name and encodable in CP932. Each text and
 * attribute value is escaped once at add time, so an unwritable character is refused before the
 * element joins the tree. Serialize escapes the values again when it writes them. CreateRoot may
 * run only once, a null parent means the root, and SaveToFile refuses a document that has no root.
 * The bytes go to disk through WriteFileAtomic.
 */
#include "export/XmlSaveDoc.h"

#include "core/Cp932.h"
#include "core/TextRoutines.h"
#include "platform/AtomicFile.h"

namespace shosei {
namespace {

// The NameStartChar ranges of XML 1.0. IsNameChar adds digits, '-', '.', U+00B7 and the combining
// ranges.
bool IsNameStart(char32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsXmlChar(char32_t c) {
    // The Char production of XML 1.0: tab, LF and CR are the only control characters allowed, and
    // surrogates and U+FFFE/U+FFFF are excluded.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::string CharRef(char32_t c) {
    // A decimal character reference, for example U+2460 gives "&#9312;".
    return "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
}

// Escapes the five special characters once and encodes the rest in CP932. Line breaks stay as they
// are: the importer reads a value's CR LF as the bytes themselves.
std::string EscapedCp932(const std::string& utf8) {
    std::u32string cps = Utf8ToCodePoints(utf8);
    std::string plain;
    std::string out;
    out.reserve(utf8.size());
    // Plain characters are gathered into runs and each run is converted in one call. CharRef is
    // the callback handed to ToCp932 for the conversion.
    auto flush = [&] {
        if (plain.empty()) return;
        out += ToCp932(plain, CharRef);
        plain.clear();
    };
    for (char32_t c : cps) {
        const char* entity = nullptr;
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        default:
            break;
        }
        // An entity ends the current run first so the output keeps its order, for example "a<b"
        // gives "a", "&lt;", "b".
        if (entity) {
            flush();
            out += entity;
            continue;
        }
        // A character outside the XML Char set, such as U+0001, throws, and the text is refused as
        // a whole.
        if (!IsXmlChar(c))
            throw EXmlError("XMLに書けない文字(" + CodePointName(static_cast<char32_t>(c)) +
                            ")が含まれています。");
        plain += CodePointsToUtf8(std::u32string_view(&c, 1));
    }
    flush();
    return out;
}

bool FitsUtf8(const std::string& text) {
    // Relies on Utf8ToCodePoints throwing ECp932Error on malformed UTF-8.
    try {
        Utf8ToCodePoints(text);
        return true;
    } catch (const ECp932Error&) {
        return false;
    }
}

void CheckName(const std::string& name) {
    if (!FitsUtf8(name)) throw EXmlError("XMLの名前がUTF-8として正しくありません。");
    if (!IsValidXmlName(name)) throw EXmlError("XMLの名前として使えません: " + name);
    if (!FitsCp932(name)) throw EXmlError("Shift_JISで書けない名前です: " + name);
}

void Serialize(const TXmlElement& e, std::string& out) {
    const std::string name = ToCp932(e.Name());
    out += '<';
    out += name;
    for (auto& attr : e.Attributes()) {
        out += ' ';
        out += ToCp932(attr.name);
        out += "=\"";
        out += EscapedCp932(attr.value);
        out += '"';
    }
    // An element with no text and no children is written self-closing, as "<NAME/>".
    if (e.Text().empty() && e.Children().empty()) {
        out += "/>";
        return;
    }
    out += '>';
    out += EscapedCp932(e.Text());
    // Children follow the element's text directly, with no line breaks or indentation between
    // elements.
    for (auto& child : e.Children())
        Serialize(*child, out);
    out += "</";
    out += name;
    out += '>';
}

} // namespace

bool IsValidXmlName(const std::string& name) {
    std::u32string cps;
    try {
        cps = Utf8ToCodePoints(name);
    } catch (const ECp932Error&) {
        return false;
    }
    // An empty name is invalid. Every code point, including the first, must also be a name
    // character.
    if (cps.empty() || !IsNameStart(cps.front())) return false;
    for (char32_t c : cps)
        if (!IsNameChar(c)) return false;
    return true;
}

TXmlSaveDoc::TXmlSaveDoc(std::string version, std::string encoding, std::string standalone)
    : version_(std::move(version)), encoding_(std::move(encoding)), standalone_(std::move(standalone)) {
    // Only "shift_jis", in any ASCII case, is accepted, because the serialiser encodes everything
    // in CP932.
    if (AsciiLower(encoding_) != "shift_jis") throw EXmlError("対応していない文字コードです: " + encoding_);
}

TXmlNode TXmlSaveDoc::CreateRoot(const std::string& name, const std::string& namespaceUri) {
    // A second call would replace the tree that the nodes already handed out point into, so it is
    // refused.
    if (root_) throw EXmlError("XML文書のルート要素は既に作成されています。");
    CheckName(name);
    root_ = std::make_unique<TXmlElement>();
    root_->name_ = name;
    if (!namespaceUri.empty()) root_->attrs_.push_back({"xmlns", namespaceUri});
    return root_.get();
}

TXmlNode TXmlSaveDoc::Append(TXmlNode parent, const std::string& name, const TXmlNodeAttrs& attrs) {
    // A null parent means the root, so elements can be added at the top level without keeping the
    // root node.
    if (!parent) parent = root_.get();
    if (!parent) throw EXmlError("XML文書にルート要素がありません。");
    // A text element holds its text only, so a child added later can't end up mixed with it.
    if (parent->isTextElement_) throw EXmlError("テキスト要素には子要素を追加できません: " + parent->name_);
    CheckName(name);
    auto element = std::make_unique<TXmlElement>();
    element->name_ = name;
    for (auto& attr : attrs) {
        if (attr.name.empty()) continue; // an unfilled slot of the caller's array
        CheckName(attr.name);
        EscapedCp932(attr.value); // refused here rather than when the file is written
        element->attrs_.push_back(attr);
    }
    parent->children_.push_back(std::move(element));
    return parent->children_.back().get();
}

TXmlNode TXmlSaveDoc::AddNode(TXmlNode parent, const std::string& name, const std::string& attrName,
                              const std::string& attrValue) {
    // An empty attribute name, the default, is skipped by Append, so this overload also adds
    // elements that have no attribute.
    return Append(parent, name, {{attrName, attrValue}});
}

TXmlNode TXmlSaveDoc::AddNode(TXmlNode parent, const std::string& name, const TXmlNodeAttrs& attrs) {
    return Append(parent, name, attrs);
}

void TXmlSaveDoc::AddTextNode(TXmlNode parent, const std::string& name, const std::string& text,
                              const std::string& attrName, const std::string& attrValue) {
    AddTextNode(parent, name, text, TXmlNodeAttrs{{attrName, attrValue}});
}

void TXmlSaveDoc::AddTextNode(TXmlNode parent, const std::string& name, const std::string& text,
                              const TXmlNodeAttrs& attrs) {
    // An unwritable character is reported here, where the caller can tell which text, and before the
    // element is added, so that a refused element leaves the document as it was.
    EscapedCp932(text);
    TXmlNode node = Append(parent, name, attrs);
    // The text is set only after Append succeeded, so a refused name adds nothing and leaves no
    // text behind.
    node->text_ = text;
    node->isTextElement_ = true;
}

std::string TXmlSaveDoc::ToBytes() const {
    std::string out = "<?xml version=\"" + version_ + "\" encoding=\"" + encoding_ + "\"";
    if (!standalone_.empty()) out += " standalone=\"" + standalone_ + "\"";
    // The declaration ends with CR LF, and the element tree follows it on one line.
    out += "?>\r\n";
    if (root_) Serialize(*root_, out);
    return out;
}

void TXmlSaveDoc::SaveToFile(const std::string& fileName) const {
    // Unlike ToBytes, which gives only the declaration for an empty document, saving one is
    // refused.
    if (!root_) throw EXmlError("XML文書にルート要素がありません。");
    WriteFileAtomic(fileName, ToBytes());
}

} // namespace shosei
