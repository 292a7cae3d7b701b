#include "tables/ReferenceCheck.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// E_n = |x − λ_ref| / √(U_lab² + U_ref²) worked in Python 3.11's decimal
// module at 40 digits on the doubles given; 15 against 10 with U 3 and 4 is
// 5/5 by hand.
TEST(NormalisedError, IsTheWorkedOneAndPassesAtOneOrBelow)
{
    const struct {
        double Lab, LabU, Reference, ReferenceU;
        double Expected;
        bool Pass;
    } cases[] = {
        {0.0412, 0.0021, 0.0400, 0.0008, 0.5339929913879816, true},
        {0.0380, 0.0021, 0.0400, 0.0008, 0.8899883189799704, true}, // below the reference
        {0.0450, 0.0010, 0.0400, 0.0008, 3.9043440472151496, false},
        {15, 3, 10, 4, 1, true}, // exactly 1 passes
        {15.000001, 3, 10, 4, 1.0000002, false},
        {15, -3, 10, -4, 1, true},                                    // uncertainties by their magnitudes
        {1.7e308, 1e307, -1.7e308, 1e307, 24.041630560342615, false}, // the difference exceeds the largest double
        {1e-200, 1e-200, 0, 0, 1, true},                              // squares of U underflow
    };
    for (const auto& c : cases) {
        const NormalisedError error = NormalisedErrorOf(c.Lab, c.LabU, c.Reference, c.ReferenceU);
        ASSERT_TRUE(error.Value) << c.Lab;
        EXPECT_NEAR(*error.Value, c.Expected, 1e-12 * c.Expected) << c.Lab;
        EXPECT_EQ(error.Pass, c.Pass) << c.Lab;
    }
}

TEST(NormalisedError, NoneWithoutAnyUncertaintyOrWithNoNumber)
{
    for (const NormalisedError& error : {NormalisedErrorOf(0.0412, 0, 0.0400, 0), NormalisedErrorOf(kNaN, 0.1, 1, 0.1),
                                         NormalisedErrorOf(1, std::numeric_limits<double>::infinity(), 1, 0.1)}) {
        EXPECT_FALSE(error.Value);
        EXPECT_FALSE(error.Pass);
    }
}

// The lab's budget is MeasurementUncertaintyTest's FiveMeasurementsWithErrorLimit
// (U = 0.0012731777753268111); E_n against 0.0340 ± 0.0005 from Python's decimal as above.
TEST(ReferenceCheck, TakesTheLabsExpandedUncertaintyFromItsBudget)
{
    const ReferenceCheckFigures check = ReferenceCheckOf({0.0345, 0.0351, 0.0339, 0.0348, 0.0342}, 3.0, 0.0340, 0.0005);
    ASSERT_EQ(check.Lab.State, UncertaintyState::Budget);
    ASSERT_TRUE(check.Error.Value);
    EXPECT_NEAR(*check.Error.Value, 0.36554028033778213, 1e-12);
    EXPECT_TRUE(check.Error.Pass);

    const ReferenceCheckFigures single = ReferenceCheckOf({0.0345}, std::nullopt, 0.0340, 0.0005);
    EXPECT_EQ(single.Lab.State, UncertaintyState::NoUncertainty);
    EXPECT_FALSE(single.Error.Value);
    EXPECT_FALSE(single.Error.Pass);
}

} // namespace
