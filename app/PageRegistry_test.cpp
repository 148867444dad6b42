// Every page that some subsystem asks Pages for by name has a maker once the application has
// registered its pages: a missing one would open an empty page titled with the class name.
#include "app/PageRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/ui/Pages.h"

namespace {

// The class names asked for with a literal in the product's sources (tests aside).
std::set<std::string> pageNamesAskedFor(std::set<std::string>& nonLiteral) {
    namespace fs = std::filesystem;
    const std::regex ask(R"re(Pages::make\(\s*("([^"]*)"|[^)]*)\))re");
    std::set<std::string> names;
    for (const char* folder :
         {"core", "directory", "account", "messages", "quotes", "room", "app"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(FL_SOURCE_DIR) / folder)) {
            const std::string file = entry.path().string();
            if (!entry.is_regular_file() || file.find("_test.") != std::string::npos) continue;
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), ask), end; it != end; ++it) {
                if ((*it)[2].matched)
                    names.insert((*it)[2].str());
                else if (entry.path().stem() != "Pages")  // its own definition
                    nonLiteral.insert(file + ": " + it->str());
            }
        }
    }
    return names;
}

TEST(PageRegistry, EveryPageAskedForIsRegistered) {
    Pages::resetForTesting();
    registerPages();
    std::set<std::string> nonLiteral;
    const auto names = pageNamesAskedFor(nonLiteral);
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names.count("TavrinLoginViewController"));
    for (const auto& name : names) EXPECT_TRUE(Pages::isRegistered(name)) << name;
    // A name this test cannot read would escape it.
    for (const auto& call : nonLiteral)
        ADD_FAILURE() << "page asked for by a non-literal name: " << call;
    Pages::resetForTesting();
}

}  // namespace
