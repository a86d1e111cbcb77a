// Real archives of the macOS archiver that are no collection files: each is refused with a
// reason, never opened half-way.

#include "document/CollectionFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

class CollectionFileCorpus : public ::testing::TestWithParam<const char *> {};

TEST_P(CollectionFileCorpus, ForeignArchiveIsRefused)
{
    KESTORA_CORPUS_FILE(file, GetParam());
    const auto read = CollectionFile::read(kestora::test::readFile(file));
    EXPECT_FALSE(read.ok()) << GetParam();
    EXPECT_FALSE(read.errorMessage().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Typedstream, CollectionFileCorpus,
                         ::testing::Values("typedstream/grapher-empty-2d.gcx", "typedstream/settings-dictionaries.typedstream",
                                           "typedstream/interface-bigendian.typedstream", "typedstream/string-short.typedstream",
                                           "typedstream/colorlist-emacs.clr"));
