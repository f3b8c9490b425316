#pragma once

// Bounds the till and the local back end share (the back end includes this
// header), so that both sides hold the same requests acceptable.
namespace quorvel {

// The most lines one order holds: a continued order's lines and the new ones
// together. A restaurant's bill never comes near it; it keeps any one bill's
// work (pricing, storing, the documents the back end writes) bounded.
inline constexpr int kMaxOrderLines = 500;

// Menu photos one upload request carries: the till sends the photos picked
// (up to ten) in batches of this many, and the back end takes no more.
inline constexpr int kMenuPhotosPerRequest = 2;

}  // namespace quorvel
