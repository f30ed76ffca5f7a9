#include "corptax/HojinZeiDataExport.h"

#include <stdexcept>

namespace shosei {

void THojinZeiDataExport::SetDataNode(TXmlSaveDoc&) {
    // The statements and their data node are not part of this build yet; refusing keeps an incomplete
    // intermediate file from ever being written.
    throw std::logic_error("THojinZeiDataExport::SetDataNode: the statements are not available in this build");
}

} // namespace shosei
