// The libFuzzer entry of one target; SHOSEI_FUZZ_ENTRY names the entry function it calls.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    shosei::fuzz::SHOSEI_FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
