// CandidateCell: the candidate cell of the code choosers (CodeChooser): one candidate tile
// (AssetView, style 0) filling the cell, made once per cell. Main thread.
#pragma once

#include <memory>

#include "core/ui/AssetView.h"
#include "platform/ui/CollectionView.h"

class CandidateCell : public platform::CollectionViewCell {
  public:
    CandidateCell();
    std::shared_ptr<AssetView> tile;
    void layoutSubviews() override;
    void setSelected(bool s) override;
};
