/*
 * Checks NamesDriverOrFile on strings that hide a loading key or a path in many ways and on
 * ordinary OLE DB strings that must pass, then checks which strings IsRegistrableOleDbString
 * accepts.
 */
#include "db/connect/connection_string_safety.h"

#include <gtest/gtest.h>

#include <string>

namespace vardbro {
namespace {

TEST(ConnectionStringSafety, AnyWayOfNamingADriverDataSourceOrFileIsFound) {
  // Each entry must be flagged, including keys hidden inside quoted or braced values. The string
  // built with an explicit length keeps its embedded NUL, where a plain literal would end at it.
  const std::string namesOne[] = {
      "Driver=/tmp/probe.so;Data Source=;",
      "driver = {/tmp/probe.so}",
      " D r i v e r =x",
      "DRIVER\t=x",
      "Provider=SQLOLEDB;Data Source=s;Initial Catalog=t;Driver={FreeTDS}",
      "DSN=klinik",
      "dsn =klinik;Data Source=s",
      "FILEDSN=/tmp/x.dsn",
      "FileDsn=x.dsn",
      "SAVEFILE=out.dsn",
      // A key hidden from a parser that honours quotes is still seen by one that does not.
      "Provider=SQLOLEDB;Password=\"a;Driver=/tmp/probe.so\";Data Source=s",
      "Provider=SQLOLEDB;Password={a;DSN=x};Data Source=s",
      // Values that are paths.
      "Provider=SQLOLEDB;Data Source=/var/run/sql;Initial Catalog=t",
      "Provider=SQLOLEDB;Data Source=s;Initial Catalog=./t",
      "Provider=SQLOLEDB;Data Source=s;Initial Catalog=../t",
      "Provider=SQLOLEDB;Data Source=~/x",
      "Provider=SQLOLEDB;Data Source=C:\\data\\x.mdf",
      "Provider=SQLOLEDB;Data Source=c:/data",
      "Provider=SQLOLEDB;Data Source=\\\\server\\share\\x",
      "Provider=SQLOLEDB;AttachDbFilename={ /tmp/x.mdf}",
      // Control characters: no driver manager reads them the way we would.
      std::string("Provider=SQLOLEDB;Data Source=s\nDriver=/tmp/probe.so"),
      std::string("Provider=SQLOLEDB;Data Source=s\0;Driver=/tmp/probe.so", 50),
      "Provider=SQLOLEDB;Data Source=s\t;Initial Catalog=t",
  };
  for (const std::string& text : namesOne) EXPECT_TRUE(NamesDriverOrFile(text)) << text;

  // Each entry must pass. "Driverless" and "DSNless" show that keys are compared whole, and
  // "srv/sql2012" is no path because it does not start with a slash.
  const std::string namesNone[] = {
      "",
      "Provider=SQLOLEDB.1;Password=hemligt;Persist Security Info=True;User ID=sa;Initial Catalog=Tand;"
      "Data Source=srv\\SQL2012",
      "Provider=SQLOLEDB.1;Data Source=srv/sql2012;Initial Catalog=Tand",  // an instance written with a slash
      "Provider=SQLNCLI11;Data Source=(local);Initial Catalog=Tand;Integrated Security=SSPI",
      "Provider=MSOLEDBSQL;Data Source=10.0.0.5,1433;Initial Catalog=T;Application Name=Sirka",
      "Data Source=.;Initial Catalog=Tand",
      "Provider=SQLOLEDB;Data Source=s;Initial Catalog=t;Driverless=1;DSNless=yes",
  };
  for (const std::string& text : namesNone) EXPECT_FALSE(NamesDriverOrFile(text)) << text;
}

TEST(ConnectionStringSafety, OnlyOleDbStringsForSqlServerThatNameADatabaseMayBeRegistered) {
  // A SQL Server provider and a server are enough: without Initial Catalog the identity is "SRV.",
  // not ".". A Driver or DSN item, or a path as a value, refuses a string even when its other
  // items would do.
  const std::pair<std::string, bool> cases[] = {
      {"Provider=SQLOLEDB.1;Data Source=srv\\sql2012;Initial Catalog=Tand;User ID=sa;Password=x", true},
      {"Provider=SQLNCLI11;Data Source=srv;Initial Catalog=Tand", true},
      {"Provider=MSOLEDBSQL;Data Source=srv", true},
      {"Provider=SQLOLEDB.1;Initial Catalog=Tand", false},  // no server
      {"Provider=SQLOLEDB.1", false},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", false},
      {"Data Source=srv;Initial Catalog=Tand", false},  // no provider
      {"Driver={FreeTDS};Server=srv;Database=Tand;Data Source=srv;Initial Catalog=Tand", false},
      {"DSN=klinik;Data Source=srv;Initial Catalog=Tand", false},
      {"Provider=SQLOLEDB;Data Source=/tmp/x;Initial Catalog=t", false},
      {"Driver=/tmp/probe.so;Data Source=;", false},
      {"", false},
  };
  for (const auto& [text, registrable] : cases) EXPECT_EQ(IsRegistrableOleDbString(text), registrable) << text;
}

}  // namespace
}  // namespace vardbro
