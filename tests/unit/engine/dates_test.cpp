/*
 * Checks that DTOC follows the date format and century in force, including a blank date, then
 * restores dd-mm-yyyy with century on.
 */
#include <gtest/gtest.h>

#include "engine/dates.h"

using namespace quorvat::engine;

TEST(Dates, FormatsStoredDatesWithTheFormatAndCenturyInForce) {
  SETCENTURY(true);
  SETDATEFORMAT("dd-mm-yyyy");
  EXPECT_EQ(DTOC("20060706"), "06-07-2006");
  EXPECT_EQ(DTOC("        "), "  -  -    ");
  SETCENTURY(false);
  SETDATEFORMAT("mm/dd/yy");
  EXPECT_EQ(DTOC("19991231"), "12/31/99");
  SETCENTURY(true);
  SETDATEFORMAT("dd-mm-yyyy");
}
