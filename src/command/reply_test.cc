/*
 * Checks that the wire prefix comes only from a reply's kind, and that appended text lands after
 * the prefix.
 */
#include "command/reply.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(ReplyTest, TheWireTextCarriesThePrefixOfItsKind) {
  struct Case {
    Reply reply;
    std::string wire;
  } cases[] = {
      {Reply::Ok(), "OK:"},
      {Reply::Ok(" claim_amount=425"), "OK: claim_amount=425"},
      {Reply::Error("Kundkorgen med nummer 7 kunde inte hittas!"), "ERROR: Kundkorgen med nummer 7 kunde inte hittas!"},
      {Reply::Error("Det gick inte!\r\rERROR: x, OK:"), "ERROR: Det gick inte!\r\rERROR: x, OK:"},
      {Reply::Notice("OBS! Certifikatet går ut"), "OBS! Certifikatet går ut"},
      {Reply::None(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reply.WireText(), c.wire);
}

TEST(ReplyTest, AnErrorLineOfALowerLayerKeepsItsReasonOnce) {
  // One line given with its prefix, one without; both come out with exactly one "ERROR: ".
  EXPECT_EQ(Reply::ErrorLine("ERROR: Feltext: x").WireText(), "ERROR: Feltext: x");
  EXPECT_EQ(Reply::ErrorLine("Tjänsten hittar inte").WireText(), "ERROR: Tjänsten hittar inte");
}

TEST(ReplyTest, AppendingExtendsTheTextAfterThePrefix) {
  // An error may start with an empty reason and still count as failed; each Append returns the
  // reply, so calls chain.
  Reply reply = Reply::Error("");
  reply.Append("1 Nekad\r").Append("2 Nekad\r");
  EXPECT_TRUE(reply.Failed());
  EXPECT_EQ(reply.WireText(), "ERROR: 1 Nekad\r2 Nekad\r");
}

}  // namespace
}  // namespace vardbro
