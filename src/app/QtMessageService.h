#pragma once
#include "platform/MessageService.h"

namespace shosei {

// Shows every box as a real dialog with Japanese button texts.
class TQtMessageService : public TMessageService {
public:
    int Show(const TMessageBox& box) override;
};

// Installs the dialog service unless SHOSEI_UNATTENDED asks for the unattended one.
void InstallGuiMessageService();

} // namespace shosei
