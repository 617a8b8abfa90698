#pragma once

#include <string>

// Placeholder until the request helpers land; replaced by them.
