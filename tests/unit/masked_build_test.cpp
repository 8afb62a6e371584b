// Compilation under an operation mask, at the level programs cannot see:
// the peephole pass leaving unfused the ops a mask forbids, and the release
// of what a refused compilation built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/construct.h"
#include "compiler/masked_build.h"
#include "compiler/optable.h"
#include "compiler/fold.h"
#include "compile_fixture.h"
#include "op_shapes.h"
#include "support.h"
#include "values/sv.h"

namespace {

class MaskedBuild : public CompileFixture {
protected:
    std::vector<U8> mask_ = std::vector<U8>(MAXO, 0);
    void forbid(unsigned type) {
        mask_[type] = 1;
        op_mask = mask_.data();
    }
};

OP *peepholed_chain(OP *seq, OP **root) {
    *root = op_new_unary(OP_LEAVEEVAL, 0, seq);
    OP *start = op_thread(*root);
    (*root)->o_next = nullptr;
    op_peephole(start);
    return start;
}

TEST_F(MaskedBuild, GlobAccessStaysUnfusedWhenTheFusedOpIsMasked) {
    forbid(OP_GVSV);
    forbid(OP_AELEMFAST);
    OP *seq = list_concat(OP_LINESEQ, op_new_statement(0, nullptr, scalar_var("x")),
                          op_new_statement(0, nullptr, element_of("a", int_const(3))));
    OP *root;
    OP *start = peepholed_chain(seq, &root);
    EXPECT_EQ(chain(start), "nextstate gv rv2sv nextstate gv rv2av const aelem leaveeval");
    op_destroy(root);
}

TEST_F(MaskedBuild, ARefusalReleasesWhatNothingOwns) {
    forbid(OP_SYSTEM);
    masked_build_scope compilation;
    SV *held = newSVpv("held", 0);
    OP *orphan = op_new_sv(OP_CONST, 0, sv_refcnt_inc(held));  // like a value on the parser's stack
    SV *kept = newSVpv("kept", 0);
    OP *body = op_new_unary(OP_NULL, 0, op_new_sv(OP_CONST, 0, sv_refcnt_inc(kept)));
    masked_build_adopt(body);  // a finished sub body owns its ops
    char *label = dup_string("OUTER");
    masked_build_note_label(label);

    EXPECT_EQ(fatal_message_of([] { op_new(OP_SYSTEM, 0); }).rfind("system trapped by operation mask", 0), 0u);
    EXPECT_EQ(SvREFCNT(held), 1u);
    EXPECT_EQ(SvREFCNT(kept), 2u);
    // the parser and the lexer still drop what they held: nothing happens twice
    op_destroy(orphan);
    masked_build_drop_label(label);
    op_destroy(body);
    EXPECT_EQ(SvREFCNT(kept), 1u);
    sv_free(held);
    sv_free(kept);
}

TEST_F(MaskedBuild, NothingIsTrackedWithoutAMask) {
    masked_build_scope compilation;
    EXPECT_EQ(masked_builds, 0);
    OP *o = int_const(1);
    masked_build_release();
    EXPECT_EQ(o->o_type, OP_CONST);  // still alive
    op_destroy(o);
}

}  // namespace
