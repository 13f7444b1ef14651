/*
 * Makes the launch view fully opaque as soon as the view loads.
 */
#include "MainViewController.h"

void MainViewController::viewDidLoad()
{
    AMBViewController::viewDidLoad();
    if (auto launch = launchView())
        launch->setAlpha(1);
}
