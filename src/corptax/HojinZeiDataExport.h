#pragma once
// The corporate-tax export: the product registration and header nodes of its base, the assignment set
// of the net-assets statement, and the data node with the statements of the company.
#include "corptax/Keisansyo.h"
#include "export/ComDataExport.h"

#include <memory>

namespace shosei {

class THojinZeiDataExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;

    // The assignment set the settings page edits; made right after the export object, freed before it.
    std::unique_ptr<THojinZeiKabunusiSihonHendouKeisansyo> Keisansyo;
    void CreateKeisansyo();
    void FreeKeisansyo();

    void SetDataNode(TXmlSaveDoc& doc) override;
};

} // namespace shosei
