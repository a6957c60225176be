/*
 * Tests the cursor-style site lists. Insert appends records, and First starts a read that reports
 * ONFIRST, or EOL on an empty list. Each GetSite hands back the current record, after which the
 * status tells whether more remain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "search/SitesList.h"

namespace dnasuite {
namespace {

// With three records, the status seen after each read is READING, READING, then EOL, so the loop
// ends right after 7 is read.
TEST(SitesList, ReadsBackInInsertionOrderWithCursorStates) {
  TSitesList list;
  for (const std::int32_t p : {10, 3, 7}) list.Insert(TSite{p, TStrand::TSDIRECT});
  list.First();
  EXPECT_EQ(list.Status(), TStatus::ONFIRST);
  std::vector<std::int32_t> read;
  std::vector<TStatus> states;
  while (list.Status() != TStatus::EOL) {
    read.push_back(list.GetSite().Position);
    states.push_back(list.Status());
    list.Next();
  }
  EXPECT_EQ(read, (std::vector<std::int32_t>{10, 3, 7}));
  EXPECT_EQ(states, (std::vector<TStatus>{TStatus::READING, TStatus::READING, TStatus::EOL}));
  EXPECT_EQ(list.GetSite(), TSite{});  // past the end: the empty record
  EXPECT_EQ(list.Status(), TStatus::EOL);
  EXPECT_EQ(list.Count(), 3);
}

TEST(SitesList, EmptyAndClearedListsReadNothing) {
  THybSitesList list;
  list.First();
  EXPECT_EQ(list.Status(), TStatus::EOL);
  EXPECT_EQ(list.Count(), 0);
  list.Insert(THybSite{4, TStrand::TSCOMPLEMENTARY, "ACGT", -3.5});
  list.First();
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Status(), TStatus::ONFIRST);  // Clear leaves the status alone
  // On the emptied list, a fresh First reports EOL at once, and a read then returns the default
  // record.
  list.First();
  EXPECT_EQ(list.Status(), TStatus::EOL);
  EXPECT_EQ(list.GetSite(), THybSite{});
}

// With a single record, one read returns the whole record and also ends the list, so the status
// goes from ONFIRST straight to EOL.
TEST(SitesList, OneHybSiteIsCopiedOutWhole) {
  THybSitesList list;
  const THybSite site{4, TStrand::TSCOMPLEMENTARY, "ACGT", -3.5};
  list.Insert(site);
  list.First();
  EXPECT_EQ(list.Status(), TStatus::ONFIRST);
  EXPECT_EQ(list.GetSite(), site);
  EXPECT_EQ(list.Status(), TStatus::EOL);
}

}  // namespace
}  // namespace dnasuite
