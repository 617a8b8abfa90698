/*
 * Checks DatabaseIdentity on varied strings, and checks how ToOdbcConnectionString translates OLE
 * DB strings, passes Driver and DSN strings through unchanged and rejects bad input.
 */
#include "db/connect/connection_string.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vardbro {
namespace {

TEST(ConnectionString, DatabaseIdentityIsServerDotCatalogUpperCasedWithoutSlashes) {
  // The cases cover blanks around values, "/" and "\" alike, lower-case keys that give ".", and a
  // repeated Data Source where the first one wins.
  const std::pair<const char*, const char*> cases[] = {
      {"Provider=SQLOLEDB.1;Data Source=srv\\sql2012;Initial Catalog=Tand", "SRVSQL2012.TAND"},
      {"Initial Catalog= tand ;Data Source=SRV/SQL2012", "SRVSQL2012.TAND"},
      {"Provider=SQLOLEDB.1", "."},
      {"", "."},
      {"Driver={PostgreSQL Unicode};Server=x;Database=y", "."},
      {"data source=srv;initial catalog=tand", "."},  // the keys are case-sensitive
      {"Data Source=a;Data Source=b;Initial Catalog=c", "A.C"},
  };
  for (const auto& [text, identity] : cases) EXPECT_EQ(DatabaseIdentity(text), identity) << text;
}

TEST(ConnectionString, OleDbStringsAreTranslatedForTheSqlServerDriver) {
  // The quoted password "a;b" comes out braced as {a;b}, and Persist Security Info is dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"Provider=SQLOLEDB.1;Password=hemligt;Persist Security Info=True;User ID=sa;Initial Catalog=Tand;"
       "Data Source=srv\\SQL2012",
       "Driver={FreeTDS};Server=srv\\SQL2012;Database=Tand;UID=sa;PWD=hemligt;"},
      {"Provider=SQLNCLI11;Data Source=(local);Initial Catalog=Tand;Integrated Security=SSPI",
       "Driver={FreeTDS};Server=localhost;Database=Tand;Trusted_Connection=Yes;"},
      {"Provider=MSOLEDBSQL;Data Source=10.0.0.5,1433;Initial Catalog=T;User ID=u;Password=\"a;b\"",
       "Driver={FreeTDS};Server=10.0.0.5,1433;Database=T;UID=u;PWD={a;b};"},
      {"Driver={PostgreSQL Unicode};Server=127.0.0.1;Database=x;",
       "Driver={PostgreSQL Unicode};Server=127.0.0.1;Database=x;"},
      {"DSN=klinik;UID=u", "DSN=klinik;UID=u"},
  };
  for (const auto& [oledb, odbc] : cases) EXPECT_EQ(ToOdbcConnectionString(oledb, "FreeTDS"), odbc) << oledb;

  // "Provider=" fails for its empty provider, the Jet string for its provider and the last string
  // for having no server.
  for (const char* bad : {"", "Provider=", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb",
                          "Provider=SQLOLEDB.1;Initial Catalog=Tand"}) {
    EXPECT_THROW(ToOdbcConnectionString(bad, "FreeTDS"), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace vardbro
