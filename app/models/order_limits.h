#pragma once

// Bounds of one order, shared by the till and the local back end (which
// includes this header), so that both refuse the same bills.
namespace quorvel {

// The most lines one order holds: a continued order's lines and the new ones
// together. A restaurant's bill never comes near it; it keeps any one bill's
// work (pricing, storing, the documents the back end writes) bounded.
inline constexpr int kMaxOrderLines = 500;

}  // namespace quorvel
