/*
 * Builds a MainViewController and lets the setup function configure it. It is installed before the
 * base launch runs, so AMBAppDelegate::didFinishLaunching reuses it instead of making a plain
 * AMBViewController.
 */
#include "AppDelegate.h"

#include "MainViewController.h"

bool AppDelegate::didFinishLaunching()
{
    auto controller = AMBViewController::create<MainViewController>();
    if (m_setup)
        m_setup(*controller);
    setViewController(controller);
    return AMBAppDelegate::didFinishLaunching();
}
