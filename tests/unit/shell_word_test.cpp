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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_quoted_name(c.name), c.word) << c.name;
    }
}

}  // namespace
}  // namespace ostrevan
