#pragma once
// The small XML writer every part of the export builds the intermediate file with. It keeps its own
// element tree and writes it in Shift_JIS (CP932) with the declaration first and no indentation.
// The five special characters of every text and attribute are written as entities exactly once; a
// character CP932 cannot hold becomes a numeric character reference, so nothing is lost.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace shosei {

class EXmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TXmlNodeAttr {
    std::string name;
    std::string value;
};
using TXmlNodeAttrs = std::vector<TXmlNodeAttr>;

class TXmlElement {
public:
    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    const std::vector<TXmlNodeAttr>& Attributes() const { return attrs_; }
    const std::vector<std::unique_ptr<TXmlElement>>& Children() const { return children_; }

private:
    friend class TXmlSaveDoc;
    std::string name_;
    std::string text_;
    std::vector<TXmlNodeAttr> attrs_;
    std::vector<std::unique_ptr<TXmlElement>> children_;
    bool isTextElement_ = false;
};

// A handle of an element; valid as long as the writer lives.
using TXmlNode = TXmlElement*;

class TXmlSaveDoc {
public:
    // Only the encoding "Shift_JIS" is written; standalone is declared only when not empty.
    TXmlSaveDoc(std::string version = "1.0", std::string encoding = "Shift_JIS", std::string standalone = {});

    // Creates the document element. The namespace URI, when given, becomes its xmlns attribute.
    TXmlNode CreateRoot(const std::string& name, const std::string& namespaceUri = {});
    // Appends an element as the last child of `parent` (the root when parent is null), with one
    // attribute when attrName is not empty.
    TXmlNode AddNode(TXmlNode parent, const std::string& name, const std::string& attrName = {},
                     const std::string& attrValue = {});
    TXmlNode AddNode(TXmlNode parent, const std::string& name, const TXmlNodeAttrs& attrs);
    // Appends an element holding text; it gets no children, so no handle is returned.
    void AddTextNode(TXmlNode parent, const std::string& name, const std::string& text,
                     const std::string& attrName = {}, const std::string& attrValue = {});
    void AddTextNode(TXmlNode parent, const std::string& name, const std::string& text,
                     const TXmlNodeAttrs& attrs);

    TXmlNode Root() const { return root_.get(); }

    // The complete file as bytes.
    std::string ToBytes() const;
    // Writes the file atomically: a failed save leaves an earlier file untouched and no partial file.
    void SaveToFile(const std::string& fileName) const;

private:
    TXmlNode Append(TXmlNode parent, const std::string& name, const TXmlNodeAttrs& attrs);

    std::string version_, encoding_, standalone_;
    std::unique_ptr<TXmlElement> root_;
};

// True when the text is a valid XML element or attribute name.
bool IsValidXmlName(const std::string& name);

} // namespace shosei
