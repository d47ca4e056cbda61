// The by-name xinput command is pasted into a shell: each device name must reach xinput as
// exactly its own bytes, in sh, in bash with history expansion on, and in zsh, and must run
// nothing of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "calibrator/report.hpp"

namespace ostrevan {
namespace {

namespace fs = std::filesystem;

const std::string hostile_names[] = {
    "Example Touch Panel",
    "Say \"hi\"",
    "back\\slash\\",
    "$(touch MARKER) ${HOME} $HOME",
    "`touch MARKER`",
    "Pen!X",
    "!!",
    "!-1 !echo !$ ^a^b",
    "it's 'quoted'",
    "Tab\tPen",
    "Line\nBreak",
    "Trailing newline\n",
    "\n",
    "\x1b[31mred\x1b[0m",
    "del\x7f bell\a",
    "-dash",
    " ",
    "%s %d \\011",
    "Stift \xC3\xBC \xE2\x84\x96",
    "bytes \xFF\xFE",
    "C1 \xC2\x9D"
    "0;TITLE\xC2\x9C and \x9D"
    "0;TITLE\x9C",
    "cut \xE2\x80 short \xF4\x90\x80\x80 too high \xED\xA0\x80 surrogate \xC0\x9D overlong",
    std::string(1000, 'x'),
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool shell_exists(const char* shell) {
    return std::system((std::string("command -v ") + shell + " >/dev/null 2>&1").c_str()) == 0;
}

class ShellWord : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ostrevan-shell-word-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `printf %s WORD > out` in the shell the way a user's paste reaches it and returns
    // what arrived, or fails the test when something else ran.
    std::string through(const std::string& shell_command, const std::string& prologue, const std::string& word) {
        const fs::path script = dir / "script";
        const fs::path out = dir / "out";
        fs::remove(out);
        fs::remove(dir / "MARKER");
        std::ofstream(script, std::ios::binary) << prologue << "printf %s " << word << " > out\n";
        const std::string command = "cd '" + dir.string() + "' && " + shell_command + " < script >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << shell_command;
        EXPECT_FALSE(fs::exists(dir / "MARKER")) << shell_command << " ran part of the name";
        return slurp(out);
    }

    fs::path dir;
};

TEST_F(ShellWord, EveryNameArrivesUnchangedInEveryShell) {
    // Interactive shells expand ! from their history: give them some.
    const std::string history = "set -o history -o histexpand\necho earlier command\n";
    struct Shell {
        const char* name;
        std::string command;
        std::string prologue;
    };
    std::vector<Shell> shells{{"sh", "sh", ""}, {"bash", "bash", history}};
    if (shell_exists("zsh")) {
        shells.push_back({"zsh", "zsh -f -i", "echo earlier command\n"});
    }
    for (const std::string& name : hostile_names) {
        const std::string word = shell_quoted_name(name);
        for (const Shell& shell : shells) {
            EXPECT_EQ(through(shell.command, shell.prologue, word), name) << shell.name << " with the word " << word;
        }
        // Only a name that ends in newlines needs more than one line.
        const std::size_t kept = name.find_last_not_of('\n');
        const std::string body =
            word.substr(0, word.size() - (name.size() - (kept == std::string::npos ? 0 : kept + 1)) - 1);
        for (const char c : body) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "control character in the word " << word;
        }
    }
}

TEST(ShellWordForm, ReadableForms) {
    const struct {
        const char* name;
        const char* word;
    } cases[] = {
        {"Example Touch Panel", "\"Example Touch Panel\""},
        {"Say \"hi\"", "\"Say \\\"hi\\\"\""},
        {"$(x) `y` \\", "\"\\$(x) \\`y\\` \\\\\""},
        {"Pen!X", "\"Pen\"'!'\"X\""},
        {"Tab\tPen", "\"Tab$(printf '\\011')Pen\""},
        {"Line\nBreak", "\"Line$(printf '\\012\\102')reak\""},
        {"End\n", "\"End\n\""},
        {"Line\n\xE2\x82\xAC", "\"Line$(printf '\\012\\342\\202\\254')\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_quoted_name(c.name), c.word) << c.name;
    }
}

// C1 controls (U+0080 to U+009F) are acted on by 8-bit terminals: 0x9d opens a command that
// sets the window title, 0x9c ends it. They are spelled out in UTF-8 and as bytes outside any
// well-formed sequence; every byte of any other well-formed character stays, even one in
// 0x80..0x9f.
TEST(ShellWordForm, C1ControlsAreSpelledOutAndOtherCharactersStay) {
    const struct {
        const char* what;
        std::string name;
        std::string word;
    } cases[] = {
        {"U+009D and U+009C in UTF-8",
         "\xC2\x9D"
         "0;T\xC2\x9C",
         "\"$(printf '\\302\\235')0;T$(printf '\\302\\234')\""},
        {"U+0080, the first", "a\xC2\x80z", "\"a$(printf '\\302\\200')z\""},
        {"lone bytes 0x9d and 0x9c",
         "\x9D"
         "0;T\x9C",
         "\"$(printf '\\235')0;T$(printf '\\234')\""},
        {"U+00A0, the first after them", "a\xC2\xA0z", "\"a\xC2\xA0z\""},
        {"U+201D, whose last byte is 0x9d", "\xE2\x80\x9D", "\"\xE2\x80\x9D\""},
        {"U+1F58A, with 0x9f and 0x96", "\xF0\x9F\x96\x8A", "\"\xF0\x9F\x96\x8A\""},
        {"a lone byte above the C1 range", "\xA0\xFF", "\"\xA0\xFF\""},
        {"overlong", "\xC0\x9D", "\"\xC0$(printf '\\235')\""},
        {"overlong, three bytes", "\xE0\x82\x9D", "\"\xE0$(printf '\\202\\235')\""},
        {"surrogate", "\xED\xA0\x80", "\"\xED\xA0$(printf '\\200')\""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\xF4$(printf '\\220\\200\\200')\""},
        {"cut short", "\xE2\x80", "\"\xE2$(printf '\\200')\""},
        {"a lead byte alone before C1", "\xC2\xC2\x9D", "\"\xC2$(printf '\\302\\235')\""},
        {"C0 and C1 in one run", "\t\xC2\x85\x9B", "\"$(printf '\\011\\302\\205\\233')\""},
        {"a newline takes a C1-looking character along whole", "\n\xE2\x80\x9D",
         "\"$(printf '\\012\\342\\200\\235')\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_quoted_name(c.name), c.word) << c.what;
    }
}

}  // namespace
}  // namespace ostrevan
