/*
 * Checks two text helpers against tables of cases: one ends an error message with a full stop,
 * depending on its last character, the other takes a title from a program path.
 */
#include "frame/error_text.h"

#include <gtest/gtest.h>

TEST(Error_box_text, Full_stop_only_after_a_character_that_sorts_after_the_dot) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // Bytes must compare as unsigned: 0x9F, the last of a UTF-8 letter, is above '.' (0x2E) but
    // negative in a signed char. The split before "e" keeps the hex escape from taking it as a
    // digit.
    const Case cases[] = {
        {"Stream read error", "Stream read error."},
        {"Floating point overflow", "Floating point overflow."},
        {"Error 7", "Error 7."},                      // a digit
        {"path/", "path/."},                          // '/' sorts just after '.'
        {"No File.", "No File."},                     // already ends in one
        {"Bad value (x)", "Bad value (x)"},           // ')' sorts before '.'
        {"'abc' is not valid,", "'abc' is not valid,"},
        {"range 1-", "range 1-"},                     // '-' sorts just before '.'
        {"Done!", "Done!"},
        {"", ""},
        {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e."},
        {"Gr\xC3\xB6\xC3\x9F", "Gr\xC3\xB6\xC3\x9F."},  // the last byte of a UTF-8 letter
    };
    for (const Case& c : cases) EXPECT_EQ(Error_box_text(c.message), c.shown) << "message: " << c.message;
}

TEST(Application_title, File_name_without_folder_cut_at_its_first_dot) {
    struct Case {
        const char* path;
        const char* title;
    };
    // The folder must go before the cut: cutting /opt/q.v2/quorbel at its first dot would leave
    // /opt/q, and so the title q.
    const Case cases[] = {
        {"/usr/local/bin/quorbel", "quorbel"},
        {"quorbel", "quorbel"},
        {"./build/quorbel.exe", "quorbel"},
        {"/opt/q.v2/Quorbel.release.1", "Quorbel"},  // a dot in a folder does not count
        {"/opt/q.v2/quorbel", "quorbel"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Application_title(c.path), c.title) << "path: " << c.path;
}
