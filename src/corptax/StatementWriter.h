#pragma once
// Writing the statements of the intermediate file: each list becomes one statement element whose
// entries nest by their level.
#include "corptax/StatementItems.h"
#include "export/XmlSaveDoc.h"

namespace shosei {

// Adds the statement element `tag` below `data` and the entries of the list in order: an entry goes
// below the element most recently opened one level above it; an item is an "Item" element with a
// Label attribute and the amount as text, a section an element named by its tag with Label and, when
// not empty, Amount attributes.
void WriteStatement(TXmlSaveDoc& doc, TXmlNode data, const std::string& tag, const THojinZeiItemList& list);

} // namespace shosei
