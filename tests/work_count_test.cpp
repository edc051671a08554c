// The operations one test image costs each weight source, counted in the code
// of the forward pass (this file is built with the counting on), against the
// costs that the report gives for each test algorithm.
#include <gtest/gtest.h>

#include "evaluate/algorithm_costs.h"
#include "net/forward_pass.h"
#include "net/portable_pass.h"

#ifndef QUORBEL_COUNT_WORK
#error "this test counts the work: build it with QUORBEL_COUNT_WORK"
#endif

namespace {

template <class Source>
Work_counts Counted(Network_state& s, Source&& source) {
    Counted_work = {};
    if constexpr (requires { typename std::remove_cvref_t<Source>::Real; })
        portable::Forward_pass<typename std::remove_cvref_t<Source>::Real>(s, s.Test_images[1], source);
    else
        Forward_pass(s, s.Test_images[1], source);
    return Counted_work;
}

void Expect_equal(const Work_counts& counted, const Work_counts& expected) {
    EXPECT_EQ(counted.Sines, expected.Sines);
    EXPECT_EQ(counted.Logistic_steps, expected.Logistic_steps);
    EXPECT_EQ(counted.Multiply_adds, expected.Multiply_adds);
    EXPECT_EQ(counted.Exponentials, expected.Exponentials);
}

TEST(WorkPerImage, CountedInTheCodeAsTheReportGivesIt) {
    auto state = Make_network_state();
    Network_state& s = *state;
    s.r = 1.885;
    s.A = 0.3;
    s.B = 5.9;
    for (int i = 1; i <= Y_max; ++i) s.T_pattern[i] = {(i - 1) % Image_side + 1, (i - 1) / Image_side + 1};
    for (int j = 1; j <= P_limit; ++j) s.Hidden_max[j] = 1.0;
    s.Test_images[1][0] = 1;
    for (int i = 1; i <= Y_max; ++i) s.Test_images[1][i] = static_cast<std::uint8_t>(i * 7);

    // The group sizes change at 16 and 17; tiles of 16 and 64 rows, 785 inputs.
    for (int P : {1, 2, 15, 16, 17, 25, 33, 200}) {
        SCOPED_TRACE(P);
        s.P = P;
        {
            SCOPED_TRACE("Algorithm-3");
            Expect_equal(Counted(s, Stored_matrix{s}), Work_per_image(3, P));
        }
        {
            SCOPED_TRACE("Algorithm-2");
            Expect_equal(Counted(s, Regenerated_column{s}), Work_per_image(2, P));
        }
        {
            SCOPED_TRACE("Algorithm-1");
            Expect_equal(Counted(s, Regenerated_value{s}), Work_per_image(1, P));
        }
        {
            SCOPED_TRACE("Algorithm-4");
            Expect_equal(Counted(s, Regenerated_row{s}), Work_per_image(4, P));
            portable::Row<float> row{s};
            Expect_equal(Counted(s, row), Work_per_image(4, P));
        }
    }
}

}  // namespace
