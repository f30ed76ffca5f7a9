// Every seed file of every fuzz target run through the target's entry function, so that the corpus,
// and the faults fuzzing found that it keeps, are checked by every build.
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace shosei::fuzz {
namespace {

struct TCorpus {
    const char* folder;
    void (*entry)(std::string_view);
};

void PrintTo(const TCorpus& corpus, std::ostream* os) {
    *os << corpus.folder;
}

class FuzzCorpusTest : public testing::TestWithParam<TCorpus> {};

TEST_P(FuzzCorpusTest, EverySeedKeepsTheTargetsRules) {
    const std::filesystem::path folder = std::filesystem::path(SHOSEI_FUZZ_CORPUS_DIR) / GetParam().folder;
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ++files;
        try {
            GetParam().entry(bytes.str());
        } catch (const std::exception& e) {
            ADD_FAILURE() << file.path() << ": " << e.what();
        }
    }
    EXPECT_GT(files, 0) << "no seed files in " << folder;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest,
                         testing::Values(TCorpus{"ini", FuzzIniFile},
                                         TCorpus{"command-line", FuzzCommandLine},
                                         TCorpus{"description", FuzzDataDescription},
                                         TCorpus{"cp932", FuzzCp932}, TCorpus{"xml", FuzzXmlSaveDoc}),
                         [](const auto& corpus) {
                             std::string name = corpus.param.folder;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace shosei::fuzz
