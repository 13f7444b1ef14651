#pragma once

#include "AMBViewController.h"

/// The app's host view controller: the launch view covers the screen from
/// the first frame until the first page has loaded.
class MainViewController : public AMBViewController {
public:
    void viewDidLoad() override;

protected:
    friend class AMBViewController;
    MainViewController() = default;
};
