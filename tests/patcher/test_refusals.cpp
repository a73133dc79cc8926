// Damaged packages: garbage, truncated, wrong-typed and empty property
// lists, a missing package, counts above the entries present and NUL
// characters in keys and strings. Each is refused with its report in an
// alert and the log, in the window's status line at start and with exit 1
// on the command line, and changes nothing.
#include "MECommandLine.h"
#include "PatcherTestSupport.h"

#include <sstream>

namespace mendrel_test
{
// Feeds damaged packages to the controller and to the command line, and checks that each is
// refused with one consistent reason and no change to the game. The names below select the damage
// in the script that builds the package, and also become the test names. The first test runs once
// for each name, a second pins the exact wording for some of them, and the last runs an undamaged
// package for contrast.
const char* const kDamaged[] = {"missing", "garbage", "truncated", "empty", "wrong_type", "patch_garbage",
                                "patch_truncated", "patch_empty", "patch_wrong_type", "count_patches", "count_files",
                                "count_specials", "count_scripts", "count_main_scripts", "nul_key", "nul_string",
                                "nul_ascii"};

// The plain tests share this fixture with the parameterised one, but GetParam has a value only in
// the latter.
class Refusals : public PatcherSandbox, public ::testing::WithParamInterface<const char*>
{
protected:
    MainController controller{services};
};

TEST_P(Refusals, DamagedPackageIsRefusedWithItsReason)
{
    Py(std::string("small_package(ROOT, '") + GetParam() + "')\n");
    controller.loadPrefsOfFile();
    ASSERT_FALSE(controller.packageProblem().empty());
    controller.reportPackageAtStart();
    ASSERT_FALSE(ui.statuses.empty());
    EXPECT_EQ(ui.statuses.back().first, "No patch found: " + controller.packageProblem());
    EXPECT_EQ(ui.statuses.back().second, Colour::Red);
    // True here does not mean that anything was patched; the outcome is told by succeeded().
    ASSERT_TRUE(controller.chooseTarget(At("game/Game.app")));
    EXPECT_FALSE(controller.succeeded());
    // The start-up report and the chosen target together leave two alerts, which must carry the
    // same title and reason.
    ASSERT_EQ(ui.alerts.size(), 2u);
    for (const AlertRecord& alert : ui.alerts)
    {
        EXPECT_EQ(alert.strTitle, "Invalid patch list !");
        EXPECT_EQ(alert.strMessage, controller.packageProblem());
    }
    // The whole log is compared, so the reason may stand in it only once, despite the two alerts.
    EXPECT_EQ(LogText(controller.errorStr()), "Invalid patch list ! " + controller.packageProblem() + "\n");
    EXPECT_EQ(controller.errorStr().at(0).colour, Colour::Red);
    EXPECT_EQ(ui.statuses.back(), (std::pair<std::string, Colour>{"Nothing has been patched", Colour::Red}));
    EXPECT_EQ(Read("game/Game.app/Contents/MacOS/Game"), "v1");
    // An undamaged package creates new.txt and ends with the bundle as "Game 2.app", so both the
    // old and the new name are checked for traces.
    EXPECT_FALSE(Exists("game/Game.app/Contents/new.txt"));
    EXPECT_FALSE(Exists("game/Game 2.app"));
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique,
// which limits what can be added to the list.
INSTANTIATE_TEST_SUITE_P(Packages, Refusals, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(Refusals, ReasonsNameTheFaultAndTheCommandLineExitsWithOne)
{
    // Texts are searched for as beginnings, so the first can stop before the sandbox path. The
    // huge counts are reported against the entries really present, such as 2000000000 against 1.
    const std::pair<const char*, const char*> kReasons[] = {
        {"missing", "There is no patch package in "},
        {"garbage", "\"main.plist\" is not a property list"},
        {"wrong_type", "\"main.plist\" is not a dictionary"},
        {"count_patches", "\"NumberOfPatch\" is 2000000000 but the package holds 1 patch folders"},
        {"count_files", "\"Patch1/patch.plist\": \"NumberOfFile\" is 2000000000 but the list holds 2 \"File\" entries"},
        {"nul_key", "\"Patch1/patch.plist\" holds a NUL character"},
        {"nul_string", "\"Patch1/patch.plist\" holds a NUL character"},
    };
    for (const auto& [pszCase, pszReason] : kReasons)
    {
        ::system(("rm -rf '" + At("pkg") + "' '" + At("game") + "'").c_str());
        // The package is built anew after both folders are removed, so damage from one case cannot
        // carry over to the next.
        Py(std::string("small_package(ROOT, '") + pszCase + "')\n");
        CommandLine command = ParseCommandLine({"--package", At("pkg"), "--target", At("game/Game.app")});
        std::ostringstream out;
        ConsoleUi console(out, {});
        // These services share the fixture's fakes but write to a console of their own, so each
        // case has separate output.
        Services cli(fs, runner, privileged, flags, identity, sleeper, console, At("pkg"));
        cli.strTempBase = At("tmp");
        // A refused package exits with 1, which keeps it apart from a wrong command line, which
        // exits with 2.
        EXPECT_EQ(RunCommandLine(command, cli, console, out), 1) << pszCase;
        EXPECT_NE(out.str().find("alert: Invalid patch list !\n  " + std::string(pszReason)), std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find("log red: Invalid patch list ! " + std::string(pszReason)), std::string::npos);
        EXPECT_NE(out.str().find("status red: Nothing has been patched\n"), std::string::npos);
        EXPECT_EQ(Read("game/Game.app/Contents/MacOS/Game"), "v1");
    }
}

TEST_F(Refusals, CreateOfTheTargetNeedsNoName)
{
    // Without a damage name the helper builds a sound package, which shows that the refusals above
    // come from the damage and not from the package's basic form.
    Py("small_package(ROOT)\n");
    controller.loadPrefsOfFile();
    EXPECT_EQ(controller.packageProblem(), "");
    ASSERT_TRUE(controller.chooseTarget(At("game/Game.app")));
    EXPECT_TRUE(controller.succeeded());
    EXPECT_EQ(Read("game/Game 2.app/Contents/new.txt"), "new");
    EXPECT_FALSE(Exists("game/Game 2.app/Contents/MacOS/Game"));
    EXPECT_TRUE(ui.alerts.empty());
}
}  // namespace mendrel_test
