/*
 * Move-only owner of an ODBC handle whose type is fixed at compile time, so SQLFreeHandle always
 * gets the matching type. A default or moved-from owner holds null, which Reset and the destructor
 * skip, so each handle is freed at most once.
 */
#pragma once

#include <sql.h>

#include <utility>

namespace vardbro {

// Owns one ODBC handle of the given type and frees it when it goes away.
template <SQLSMALLINT HandleType>
class OdbcHandle {
 public:
  OdbcHandle() = default;
  explicit OdbcHandle(SQLHANDLE handle) : handle_(handle) {}
  ~OdbcHandle() { Reset(); }
  OdbcHandle(OdbcHandle&& other) noexcept : handle_(std::exchange(other.handle_, SQLHANDLE{})) {}
  // Frees any handle already held before taking the other's; a self-move changes nothing.
  OdbcHandle& operator=(OdbcHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, SQLHANDLE{});
    }
    return *this;
  }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  void Reset() {
    if (handle_ != nullptr) SQLFreeHandle(HandleType, std::exchange(handle_, SQLHANDLE{}));
  }

 private:
  SQLHANDLE handle_ = nullptr;
};

using EnvironmentHandle = OdbcHandle<SQL_HANDLE_ENV>;
using ConnectionHandle = OdbcHandle<SQL_HANDLE_DBC>;
using StatementHandle = OdbcHandle<SQL_HANDLE_STMT>;

}  // namespace vardbro
