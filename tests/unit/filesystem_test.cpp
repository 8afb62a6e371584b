// The permission rule of -r/-w/-x for users other than the one running the
// tests (which is often the superuser): owner, group and other bits, and the
// superuser's own rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "driver/interp.h"
#include "io/filetest.h"

namespace {

struct access_case {
    int uid;
    int gid;
    mode_t file_mode;  // permission bits and type
    mode_t wanted;     // 0400, 0200 or 0100
    bool granted;
};

// A file owned by user 1000, group 1000 (a group the test process is not in
// as a supplementary group, by choosing an unusual number).
constexpr uid_t owner = 1000;
constexpr gid_t group = 54321;

TEST(CanAccess, OwnerGroupAndOtherBitsAndTheSuperuser) {
    const access_case cases[] = {
        // the owner uses the owner bits only
        {1000, 7, S_IFREG | 0400, 0400, true},
        {1000, 7, S_IFREG | 0044, 0400, false},
        {1000, 7, S_IFREG | 0200, 0200, true},
        {1000, 7, S_IFREG | 0600, 0100, false},
        // a member of the file's group uses the group bits
        {2000, static_cast<int>(group), S_IFREG | 0640, 0400, true},
        {2000, static_cast<int>(group), S_IFREG | 0604, 0400, false},
        {2000, static_cast<int>(group), S_IFREG | 0710, 0100, true},
        // anyone else uses the other bits
        {2000, 7, S_IFREG | 0640, 0400, false},
        {2000, 7, S_IFREG | 0604, 0400, true},
        {2000, 7, S_IFREG | 0602, 0200, true},
        // the superuser reads and writes anything, executes only with an
        // execute bit, and searches every directory
        {0, 0, S_IFREG | 0000, 0400, true},
        {0, 0, S_IFREG | 0000, 0200, true},
        {0, 0, S_IFREG | 0644, 0100, false},
        {0, 0, S_IFREG | 0001, 0100, true},
        {0, 0, S_IFDIR | 0000, 0100, true},
    };
    int saved[] = {real_uid, effective_uid, real_gid, effective_gid};
    for (const access_case &c : cases) {
        struct stat st {};
        st.st_mode = c.file_mode;
        st.st_uid = owner;
        st.st_gid = group;
        // the effective ids answer -r, the real ones -R: set each pair in turn
        effective_uid = c.uid;
        effective_gid = c.gid;
        real_uid = real_gid = 4242;
        EXPECT_EQ(can_access(c.wanted, true, st), c.granted)
            << "uid " << c.uid << " mode " << std::oct << c.file_mode << " wanted " << c.wanted;
        real_uid = c.uid;
        real_gid = c.gid;
        effective_uid = effective_gid = 4242;
        EXPECT_EQ(can_access(c.wanted, false, st), c.granted)
            << "real uid " << c.uid << " mode " << std::oct << c.file_mode << " wanted " << c.wanted;
    }
    real_uid = saved[0];
    effective_uid = saved[1];
    real_gid = saved[2];
    effective_gid = saved[3];
}

}  // namespace
