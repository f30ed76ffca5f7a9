#pragma once
// The corporate-tax export: the product registration and header nodes of its base, plus the data node
// with the statements of the company.
#include "export/ComDataExport.h"

namespace shosei {

class THojinZeiDataExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    void SetDataNode(TXmlSaveDoc& doc) override;
};

} // namespace shosei
