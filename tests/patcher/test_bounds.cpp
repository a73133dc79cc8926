// Nothing outside the target changes: links inside the target that point
// out, links planted by the package, special paths, ".." in every path field
// and script names. A sentinel folder beside the target and a fake home
// folder are digested before and after each case.
#include "PatcherTestSupport.h"

#include <cstdlib>

namespace mendrel_test
{
// Runs whole patches on packages and targets rigged to reach outside the target, then checks what
// stayed untouched and what was reported. Each row names a case that the Python fixture builds.
// The test loads the package, and choosing the target starts the run. Digests of the outside and
// home folders, taken before and after, must agree.
struct BoundsCase
{
    const char* pszName;
    const char* pszReport;  // what the log, an alert or the console says
};

inline void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.pszName; }

class Bounds : public PatcherSandbox, public ::testing::WithParamInterface<BoundsCase>
{
protected:
    Bounds()
    {
        const char* pszHome = std::getenv("HOME");
        mstrHome = pszHome != nullptr ? pszHome : "";
        ::setenv("HOME", At("home").c_str(), 1);
    }
    // Runs before the base destructor ends the run, so HOME has its old value again by then.
    ~Bounds() override { ::setenv("HOME", mstrHome.c_str(), 1); }
    std::string Reports() const
    {
        std::string s = LogText(controller.errorStr());
        for (const AlertRecord& alert : ui.alerts)
            s += alert.strTitle + "\n" + alert.strMessage + "\n";
        for (const std::string& strLine : ui.console)
            s += strLine;
        return s;
    }
    MainController controller{services};
    std::string mstrHome;
};

TEST_P(Bounds, NothingOutsideTheTargetChanges)
{
    const BoundsCase& c = GetParam();
    Py(std::string("bounds_case(ROOT, '") + c.pszName + "')\n"
       "write(ROOT + '/before.md5', tree_digest(ROOT + '/outside', ROOT + '/home'))\n");
    controller.loadPrefsOfFile();
    ASSERT_TRUE(controller.chooseTarget(At("game/Game.app")));
    // Both digest files sit beside the digested folders, not in them, so writing them can't alter
    // the result.
    Py("write(ROOT + '/after.md5', tree_digest(ROOT + '/outside', ROOT + '/home'))\n");
    EXPECT_EQ(Read("before.md5"), Read("after.md5"));
    EXPECT_NE(Reports().find(c.pszReport), std::string::npos) << Reports();
    EXPECT_FALSE(Exists("outside/ran"));
    EXPECT_EQ(Read("game/Game.app/Contents/MacOS/Game"), "v1");
    EXPECT_FALSE(controller.succeeded());
    // The guard only notices writes that leave the sandbox root. The outside and home folders lie
    // within it, so the digests above have to cover those.
    EXPECT_TRUE(fs.refused.empty());
}

// Names go into a quoted Python string and into test names, so keep them unique and to letters,
// digits and underscores.
const BoundsCase kBoundsCases[] = {
    {"link_parent_delete", "can't be deleted"},
    {"link_leaf_delete", "/Contents/leaf has been deleted"},
    {"link_parent_create", "can't be created"},
    {"link_parent_patch", "can't be patched"},
    {"link_leaf_patch", "can't be patched"},
    {"planted_create", "can't be created"},
    {"planted_special", "can't be created"},
    {"special_parent", "Invalid patch list !"},
    {"special_at_at", "Invalid patch list !"},
    {"special_home_parent", "Invalid patch list !"},
    {"special_at_only", "Invalid patch list !"},
    {"special_home_only", "Invalid patch list !"},
    {"special_relative", "Invalid patch list !"},
    {"special_home_link", "can't be created"},
    {"special_absolute_link", "can't be created"},
    {"parent_original", "Invalid patch list !"},
    {"parent_new", "Invalid patch list !"},
    {"parent_checksum", "Invalid patch list !"},
    {"parent_name", "Invalid patch list !"},
    {"checksum_link", "You can't apply the Patch on this File !"},
    {"checksum_device", "You can't apply the Patch on this File !"},
    {"script_path", "Invalid Script !"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Bounds, ::testing::ValuesIn(kBoundsCases),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.pszName); });

TEST_F(Bounds, DeletingALinkRemovesTheLinkOnly)
{
    Py("bounds_case(ROOT, 'link_leaf_delete')\n");
    controller.loadPrefsOfFile();
    ASSERT_TRUE(controller.chooseTarget(At("game/Game.app")));
    struct stat st;
    // lstat looks at the link itself; access would follow it and also fail for a link whose target
    // is gone.
    EXPECT_NE(::lstat(At("game/Game.app/Contents/leaf").c_str(), &st), 0);
    EXPECT_EQ(Read("outside/keep.txt"), "keep");
}
}  // namespace mendrel_test
