#pragma once
// The corporate-tax export: the product registration and header nodes of its base, the assignment set
// of the net-assets statement, and the data node with the statements of the company.
#include "corptax/Keisansyo.h"
#include "corptax/StatementCheck.h"
#include "export/ComDataExport.h"

#include <memory>

namespace shosei {

class THojinZeiDataMake;

class THojinZeiDataExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;

    // The assignment set the settings page edits; made right after the export object, freed before it.
    std::unique_ptr<THojinZeiKabunusiSihonHendouKeisansyo> Keisansyo;
    void CreateKeisansyo();
    void FreeKeisansyo();

    // The self-check of the statements that the last SetDataNode put into the document.
    TStatementCheckResult CheckResult;
    // Findings of the self-check keep the file from being saved (the command line's --strict).
    bool RefuseOnFindings = false;

    void SetDataNode(TXmlSaveDoc& doc) override;
    // A data maker with the export's choices (data type, tax mode, period, create flag) and the
    // balances of the data set loaded; a failed load is the export error of code 1.
    void LoadDataMake(THojinZeiDataMake& maker) const;
};

} // namespace shosei
