#pragma once
// Entry functions of the fuzz targets. Each takes one input as raw bytes, runs it through the code it
// aims at and checks what must hold for any input. A broken rule throws EFuzzBroken, which nothing in
// the program catches: under libFuzzer that ends the run as a crash with the input kept, in the corpus
// test it fails the test. Errors the code is meant to report for bad input are caught and checked.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shosei::fuzz {

class EFuzzBroken : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Throws EFuzzBroken with the text when the condition is false.
void Require(bool condition, const std::string& what);

// A message meant for the user: valid UTF-8 that holds Japanese text.
void RequireJapaneseMessage(const std::exception& e);

// The input cut into fields at each 0xFF byte (a byte that occurs neither in UTF-8 nor in CP932 text).
std::vector<std::string> SplitFields(std::string_view input);

// A private folder for the files a target writes, made on first use and removed when the process ends.
const std::string& ScratchFolder();

void FuzzIniFile(std::string_view input);
void FuzzCommandLine(std::string_view input);
void FuzzDataDescription(std::string_view input);
void FuzzCp932(std::string_view input);
void FuzzXmlSaveDoc(std::string_view input);

} // namespace shosei::fuzz
