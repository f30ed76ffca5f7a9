#include "corptax/StatementWriter.h"

#include <algorithm>
#include <vector>

namespace shosei {

void WriteStatement(TXmlSaveDoc& doc, TXmlNode data, const std::string& tag, const THojinZeiItemList& list) {
    // open[d] is the element most recently opened at depth d: 0 DATA, 1 the statement.
    std::vector<TXmlNode> open{data, doc.AddNode(data, tag)};
    for (const THojinZeiItemValue& entry : list) {
        const size_t parentDepth = static_cast<size_t>(entry.Level) + 1;
        // An entry deeper than anything opened so far goes below the deepest open element.
        const size_t parentIndex = std::min(parentDepth, open.size() - 1);
        TXmlNode parent = open[parentIndex];
        if (entry.IsItem) {
            doc.AddTextNode(parent, "Item", entry.AmountText, "Label", entry.Label);
            continue;
        }
        TXmlNodeAttrs attrs{{"Label", entry.Label}};
        if (!entry.AmountText.empty()) attrs.push_back({"Amount", entry.AmountText});
        TXmlNode section = doc.AddNode(parent, entry.TagName, attrs);
        open.resize(parentIndex + 1);
        open.push_back(section);
    }
}

} // namespace shosei
