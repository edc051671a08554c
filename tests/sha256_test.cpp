// SHA-256 digests: the published test vectors, a file read in several blocks
// against the same bytes in memory, the real MNIST files against the digests
// published with them, and a file that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include "error_of.h"
#include "frame/sha256.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(Sha256, PublishedVectors) {
    EXPECT_EQ(Sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256_hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
                         "mnopqrstnopqrstu"),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    EXPECT_EQ(Sha256_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Messages of 'a' whose length puts the padding at each edge of a 64-byte block:
// the length field just fits, just does not, or needs a block of its own. The
// digests are coreutils' sha256sum's.
TEST(Sha256, PaddingAtEveryBlockEdge) {
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {57, "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6"},
        {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {119, "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {120, "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const auto& [length, digest] : cases) {
        SCOPED_TRACE(length);
        EXPECT_EQ(Sha256_hex(std::string(length, 'a')), digest);
    }
}

TEST(Sha256, FileInSeveralBlocksEqualsItsBytes) {
    const test_support::Temp_dir dir;
    std::string bytes;
    for (int k = 0; k < 3 * (1 << 20) + 17; ++k) bytes += static_cast<char>((k * 131 + k / 7) & 0xFF);
    test_support::Write_file(dir.Path() / "data", bytes);
    EXPECT_EQ(Sha256_hex_of_file((dir.Path() / "data").string()), Sha256_hex(bytes));
    test_support::Write_file(dir.Path() / "empty", "");
    EXPECT_EQ(Sha256_hex_of_file((dir.Path() / "empty").string()), Sha256_hex(""));
}

TEST(Sha256, RealMnistFilesMatchTheirPublishedDigests) {
    struct File {
        const char* program_name;
        const char* digest;  // published with the original file, uncompressed
    };
    const File files[] = {
        {"train-images.idx3-ubyte", "ba891046e6505d7aadcbbe25680a0738ad16aec93bde7f9b65e87a2fc25776db"},
        {"train-labels.idx1-ubyte", "65a50cbbf4e906d70832878ad85ccda5333a97f0f4c3dd2ef09a8a9eef7101c5"},
        {"t10k-images.idx3-ubyte", "0fa7898d509279e482958e8ce81c8e77db3f2f8254e26661ceb7762c4d494ce7"},
        {"t10k-labels.idx1-ubyte", "ff7bcfd416de33731a308c3f266cc351222c34898ecbeaf847f06e48f7ec33f2"},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.program_name);
        const fs::path file = fs::path(test_support::Real_mnist_folder()) / "Mnist" / f.program_name;
        EXPECT_EQ(Sha256_hex_of_file(file.string()), f.digest);
    }
}

TEST(Sha256, MissingFileIsNamed) {
    const test_support::Temp_dir dir;
    const std::string path = (dir.Path() / "absent").string();
    EXPECT_EQ(Error_of([&] { Sha256_hex_of_file(path); }),
              "Cannot open file \"" + path + "\". No such file or directory");
}

}  // namespace
