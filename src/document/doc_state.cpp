// The one document record and whether its semaphores exist.
